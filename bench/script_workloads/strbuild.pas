var outs, s: String; i, p: Integer;
begin
  outs := '';
  for i := 1 to 100000 do
  begin
    s := 'key' + IntToStr(i) + '=value' + IntToStr(i mod 97);
    p := Pos('=', s);
    outs := outs + Copy(s, p + 1, Length(s) - p) + ',';
  end;
  Print(Length(outs));
end.
