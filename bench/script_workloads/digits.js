var s = 0;
for (var i = 1; i <= 1000000; i++)
  s = s + String(i).length;
print(s);
