function main()
if a then
if b then
x()
end
end
end;--main
