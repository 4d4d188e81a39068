var list = [];
for (var i = 1; i <= 100000; i++)
  list.push(String((i * 7919) % 100003));
list.sort();
print(list[0] + " " + list[50000] + " " + list[99999]);
