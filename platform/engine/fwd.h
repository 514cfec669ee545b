#pragma once

// The engine's node, widget and event types by name, for headers that only hold pointers to them
// or name them in declarations.
namespace eng {
class Button;
class CheckBox;
class ClippingNode;
class ColorLayer;
class DrawNode;
class EditBox;
class Label;
class Layer;
class Layout;
class ListView;
class Menu;
class MenuItem;
class MenuItemSprite;
class Node;
class ProgressTimer;
class Ref;
class RichText;
class Scale9Sprite;
class Scene;
class Slider;
class Sprite;
class Texture;
class Touch;
class TouchEvent;
class Widget;
class WidgetLayer;
enum class CheckBoxEventType;
enum class ListViewEventType;
enum class SliderEventType;
enum class TouchEventType;
} // namespace eng
