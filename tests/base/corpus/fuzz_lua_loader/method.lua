function t:m(a, b) if not a then return b < 2 elseif a then return %t end end
