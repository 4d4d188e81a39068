a = [0] * 1000000
for i in range(0, 1000000):
    a[i] = i % 1000
s = 0
for i in range(0, 1000000):
    s = s + a[i]
print(s)
