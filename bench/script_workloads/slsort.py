items = []
for i in range(1, 100001):
    items.append(str((i * 7919) % 100003))
items.sort()
print(items[0] + " " + items[50000] + " " + items[99999])
