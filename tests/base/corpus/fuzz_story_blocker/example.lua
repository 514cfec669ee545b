function main()
if A then
X
elseif B then
Y
else
Z
end
W
end;--main
