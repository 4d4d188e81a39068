var a = new Array(1000000);
for (var i = 0; i <= 999999; i++)
  a[i] = i % 1000;
var s = 0;
for (i = 0; i <= 999999; i++)
  s = s + a[i];
print(s);
