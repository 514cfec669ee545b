-- Interface script loaded at start-up.
StartGreeting = "Chào mừng đến Làng Thử"

function Greeting()
	return format("%s!", StartGreeting)
end
