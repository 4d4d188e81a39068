var s = "";
for (var i = 1; i <= 100000; i++)
  s = s + "x";
print(s.length);
