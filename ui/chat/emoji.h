#pragma once

// The emoji and item helpers of chat texts.
class Emoji {
public:
    // The item description text of an item link is read up to this many bytes (the longest text
    // an item writes).
    enum { ITEM_TEXT_MAX = 565, ITEM_TEXT_FIELDS = 15, ITEM_TEXT_NO_DURABILITY = -2 };

    // A temporary pool item rebuilt from an item description text (the fields in the order
    // KItem::GetPropString writes them): its pool index, or 0 for a null or empty text or when
    // the pool refuses it. The caller removes the item (ItemSet.Remove).
    static int createItemByBuff(const char *pText);
};
