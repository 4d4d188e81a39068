var list: TStringList; i: Integer;
begin
  list := TStringList.Create;
  for i := 1 to 100000 do
    list.Add(IntToStr((i * 7919) mod 100003));
  list.Sort;
  Print(list[0] + ' ' + list[50000] + ' ' + list[99999]);
  list.Free;
end.
