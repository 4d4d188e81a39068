local a = {}
for i = 0, 999999 do
  a[i + 1] = i % 1000
end
local s = 0
for i = 0, 999999 do
  s = s + a[i + 1]
end
print(s)
