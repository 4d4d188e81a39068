local list = {}
for i = 1, 100000 do
  list[#list + 1] = tostring((i * 7919) % 100003)
end
table.sort(list)
print(list[1] .. " " .. list[50001] .. " " .. list[100000])
