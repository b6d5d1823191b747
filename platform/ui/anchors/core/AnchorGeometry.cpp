/*
 * Reads anchor names into a set of edges and works out where a control goes once its parent has
 * changed size. AnchoredGeometry solves each axis on its own through AnchoredSpan, from the design
 * span and the parent's growth since the design. No state is kept between calls, so a result
 * carries no rounding over from an earlier size.
 */
#include "platform/ui/anchors/core/AnchorGeometry.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <string>

namespace ui {

namespace {

struct TSpan {
    int start;
    int length;
};

// One axis: the edges it is anchored to, and how much the parent grew along it.
TSpan AnchoredSpan(TSpan design, bool nearEdge, bool farEdge, int growth)
{
    // Design length 100 and growth -150 give 0, not -50.
    if (nearEdge && farEdge)
        return { design.start, std::max(0, design.length + growth) };
    if (farEdge)
        return { design.start + growth, design.length };
    if (nearEdge)
        return design;
    // Integer division drops the fraction toward zero: growth 5 moves the control by 2, growth -5
    // by -2.
    return { design.start + growth / 2, design.length };
}

std::string_view Trimmed(std::string_view word)
{
    constexpr std::string_view blanks = " \t\r\n";
    auto first = word.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return word.substr(first, word.find_last_not_of(blanks) - first + 1);
}

} // namespace

TAnchorSet TAnchorSet::Parse(std::string_view text)
{
    // Starts with no edge set, unlike the left and top of a default set, so an empty text anchors
    // to nothing.
    TAnchorSet anchors { false, false, false, false };
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view word = Trimmed(text.substr(0, comma));
        // Without a comma the word was the whole rest. Emptying the text ends the loop, where npos
        // + 1 would wrap to 0 and read the same word for ever.
        text = comma == std::string_view::npos ? std::string_view {} : text.substr(comma + 1);
        if (word.empty())
            continue;
        if (word == "left")
            anchors.left = true;
        else if (word == "top")
            anchors.top = true;
        else if (word == "right")
            anchors.right = true;
        else if (word == "bottom")
            anchors.bottom = true;
        else
            throw rtl::EArgumentException("Unknown anchor \"" + std::string(word) + "\"");
    }
    return anchors;
}

TAnchorBox AnchoredGeometry(
    const TAnchorBox& design, TAnchorSize designParent, TAnchorSize parent, TAnchorSet anchors)
{
    auto x = AnchoredSpan(
        { design.x, design.width }, anchors.left, anchors.right, parent.width - designParent.width);
    auto y = AnchoredSpan(
        { design.y, design.height }, anchors.top, anchors.bottom, parent.height - designParent.height);
    return { x.start, y.start, x.length, y.length };
}

} // namespace ui
