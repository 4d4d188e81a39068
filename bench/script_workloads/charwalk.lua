local buf = {}
for i = 1, 10000 do
  buf[i] = "abcdefghi,"
end
local s = table.concat(buf)
local n = 0
for i = 1, #s do
  if string.sub(s, i, i) == "," then
    n = n + 1
  end
  if string.sub(s, i, i) == "e" then
    n = n + 1
  end
end
print(n)
