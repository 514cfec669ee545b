local x = 5
f = function() return %x end
R = f()
