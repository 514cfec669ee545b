-- Names the interface shows for the sample world's places.
PlaceNames = {}
tinsert(PlaceNames, "Làng Thử")

function PlaceName(i)
	if i < 1 or i > getn(PlaceNames) then
		return ""
	end
	return PlaceNames[i]
end

function PlaceCount()
	local n = 0
	for k, v in PlaceNames do
		n = n + 1
	end
	return n
end
