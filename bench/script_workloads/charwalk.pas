var s: String; i, n: Integer;
begin
  s := '';
  for i := 1 to 10000 do
    s := s + 'abcdefghi,';
  n := 0;
  for i := 1 to Length(s) do
  begin
    if s[i] = ',' then
      n := n + 1;
    if Copy(s, i, 1) = 'e' then
      n := n + 1;
  end;
  Print(n);
end.
