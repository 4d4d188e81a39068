s = "".join(["abcdefghi,"] * 10000)
n = 0
for i in range(0, len(s)):
    if s[i] == ",":
        n = n + 1
    if s[i:i + 1] == "e":
        n = n + 1
print(n)
