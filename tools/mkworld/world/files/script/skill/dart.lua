-- A thrown dart: one missile, its reach by level.
local reach = {320, 336, 352}

function GetSkillLevelData(name, data, level)
	if name == "skill_attackradius" then
		local n = getn(%reach)
		if level > n then
			level = n
		end
		return %reach[level]
	end
	if name == "skill_desc" then
		return format("Cấp %d", level)
	end
	return data
end
