buf = []
for i in range(1, 100001):
    s = "key" + str(i) + "=value" + str(i % 97)
    p = s.find("=")
    buf.append(s[p + 1:])
    buf.append(",")
print(len("".join(buf)))
