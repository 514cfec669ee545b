t = {a = 1}
for k, v in t do R = (k == "a") end
