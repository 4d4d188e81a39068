var buf = [];
for (var i = 1; i <= 10000; i++)
  buf.push("abcdefghi,");
var s = buf.join("");
var n = 0;
for (i = 0; i < s.length; i++) {
  if (s.charAt(i) == ",")
    n = n + 1;
  if (s.substring(i, i + 1) == "e")
    n = n + 1;
}
print(n);
