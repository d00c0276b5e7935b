// The two kinds of component: a shared, counted singleton, and one object
// per request with a single owner. A class derives from one of these over its
// interface and names its factory in its record.
#pragma once

#include <new>

#include "component.h"

template <class Interface, class Impl>
class SingletonComponent : public Interface {
public:
    void destroy() override { delete static_cast<Impl*>(this); }
    int32_t addRef() override { return ++this->refCount; }
    int32_t release() override {
        int32_t left = --this->refCount;
        if (left == 0) {
            instance_ = nullptr;
            destroy();
        }
        return left;
    }

    static Component* create() {
        if (instance_) {
            instance_->addRef();
            return instance_;
        }
        Impl* object = new (std::nothrow) Impl();
        if (!object) return nullptr;
        if (!object->init()) {
            object->addRef();
            object->release();
            return nullptr;
        }
        object->addRef();
        instance_ = object;
        return object;
    }

    static Impl* instance() { return instance_; }

private:
    static inline Impl* instance_ = nullptr;
};

template <class Interface, class Impl>
class OwnedComponent : public Interface {
public:
    void destroy() override { delete static_cast<Impl*>(this); }
    int32_t addRef() override { return this->refCount; }
    // One owner: giving it back ends the object whatever the count says.
    int32_t release() override {
        destroy();
        return 0;
    }

    static Component* create() {
        Impl* object = new (std::nothrow) Impl();
        if (!object) return nullptr;
        if (!object->init()) {
            object->release();
            return nullptr;
        }
        return object;
    }
};
