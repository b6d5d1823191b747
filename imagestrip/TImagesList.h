#pragma once

#include "platform/rtl/Exception.h"

#include <vector>

namespace ui {
class TImage;
}

namespace imagestrip {

// The pictures of the strip in strip order, index 0 leftmost. The list only refers to them: the
// form owns every picture, as a child of the panel.
class TImagesList {
public:
    void Add(ui::TImage* image) { FItems.push_back(image); }
    void Insert(int index, ui::TImage* image)
    {
        FItems.insert(FItems.begin() + Checked(index, Count() + 1), image);
    }
    void Delete(int index) { FItems.erase(FItems.begin() + Checked(index, Count())); }

    ui::TImage* operator[](int index) const { return FItems[Checked(index, Count())]; }
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    static int Checked(int index, int limit)
    {
        if (index < 0 || index >= limit)
            throw rtl::EArgumentException("Argument out of range");
        return index;
    }

    std::vector<ui::TImage*> FItems;
};

} // namespace imagestrip
