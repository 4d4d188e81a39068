var s = 0;
for (var i = 1; i <= 10000000; i++)
  s = s + i % 100;
print(s);
