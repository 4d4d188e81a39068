var a: array[0..999999] of Integer; i, s: Integer;
begin
  for i := 0 to 999999 do
    a[i] := i mod 1000;
  s := 0;
  for i := 0 to 999999 do
    s := s + a[i];
  Print(s);
end.
