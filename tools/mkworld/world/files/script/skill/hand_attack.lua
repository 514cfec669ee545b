-- The hand attack: what each level setting of the skill table becomes.
-- Lua 4.0 dialect: upvalues with %, table loops with "for k, v in t do".
local levels = {
	skill_attackradius = {96, 96, 104, 104, 112},
	skill_cost_v = {0, 0, 0, 0, 0},
}

function GetSkillLevelData(name, data, level)
	local row = %levels[name]
	if not row then
		return data
	end
	local n = getn(row)
	if level > n then
		level = n
	end
	if level < 1 then
		level = 1
	end
	return row[level]
end

function SkillLevelNames()
	local names = {}
	for k, v in %levels do
		tinsert(names, k)
	end
	return names
end
