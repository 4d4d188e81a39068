var i, s: Integer;
begin
  s := 0;
  for i := 1 to 1000000 do
    s := s + Length(IntToStr(i));
  Print(s);
end.
