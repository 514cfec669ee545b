R = 1 --[[ comment
R = [[a[[b]]c]] .. "x"
