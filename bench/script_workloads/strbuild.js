var buf = [];
for (var i = 1; i <= 100000; i++) {
  var s = "key" + String(i) + "=value" + String(i % 97);
  var p = s.indexOf("=");
  buf.push(s.substring(p + 1));
  buf.push(",");
}
print(buf.join("").length);
