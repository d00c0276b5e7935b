// The base of the class library: components owned by components, event
// pointers, window messages as records, and a list of strings.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A window message as the handlers of a message map receive it.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// A component is destroyed with its owner, the last one created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    std::string Name;

protected:
    // Destroys the owned components, the last one created first. A class
    // whose components reach back into it calls this in its own destructor,
    // while it is still whole.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

class TStringList : public TObject {
public:
    int Add(const std::string& s) {
        items_.push_back(s);
        return int(items_.size()) - 1;
    }
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    const std::string& operator[](int i) const { return items_.at(size_t(i)); }

private:
    std::vector<std::string> items_;
};

}  // namespace vcl
