local buf = {}
for i = 1, 100000 do
  local s = "key" .. tostring(i) .. "=value" .. tostring(i % 97)
  local p = string.find(s, "=", 1, true)
  buf[#buf + 1] = string.sub(s, p + 1, #s)
  buf[#buf + 1] = ","
end
print(#table.concat(buf))
