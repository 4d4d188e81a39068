var s: String; i: Integer;
begin
  s := '';
  for i := 1 to 100000 do
    s := s + 'x';
  Print(Length(s));
end.
