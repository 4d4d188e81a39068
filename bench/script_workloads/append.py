buf = []
for i in range(1, 100001):
    buf.append("x")
s = "".join(buf)
print(len(s))
