#pragma once

namespace eng {
class Scene;
}

// The scene the client shows until the game registers its application: a colour layer and
// three sprites from generated textures, one drawn additively.
eng::Scene *CreateCheckScene();
