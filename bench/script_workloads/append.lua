local buf = {}
for i = 1, 100000 do
  buf[#buf + 1] = "x"
end
local s = table.concat(buf)
print(#s)
