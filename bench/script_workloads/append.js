var buf = [];
for (var i = 1; i <= 100000; i++)
  buf.push("x");
var s = buf.join("");
print(s.length);
