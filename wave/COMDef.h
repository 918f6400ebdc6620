// The reference-counted object base: the system's own IUnknown, the final wrapper that
// implements Release, the reference helpers and an intrusive holder.
#pragma once

#include <cstdint>
#include <utility>

namespace vk27 {

/// A class or interface identifier.
struct TGuid {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
    friend bool operator==(const TGuid&, const TGuid&) = default;
};

using THResult = std::int32_t;
inline constexpr THResult kSOk = 0;
inline constexpr THResult kENoInterface = static_cast<THResult>(0x80004002u);
inline constexpr THResult kEPointer = static_cast<THResult>(0x80004003u);

/// {00000000-0000-0000-C000-000000000046}
inline constexpr TGuid kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/// Base of every counted object: instances sit at 8-byte aligned addresses so that the
/// 64-bit floats inside them are aligned. The allocator of this target already aligns every
/// block to 16 bytes, so no hidden block field is needed.
class TAlignedObject {
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 8);
};

/// The system's own counted base. Slots 0-2 are those of COM's IUnknown, so every object can be
/// handed to external modules. There is deliberately no virtual destructor: it would take two
/// slots ahead of every derived class's operations. Concrete classes are made with New<T>(),
/// whose final wrapper implements Release and destroys the object with its full type; a class
/// that forgets the wrapper stays abstract and cannot be instantiated.
class IUnknown : public TAlignedObject {
public:
    /// Slot 0: succeeds only for kIidIUnknown (the object itself, count + 1).
    virtual THResult QueryInterface(const TGuid& iid, void** object)
    {
        if (object == nullptr)
            return kEPointer;
        if (!(iid == kIidIUnknown)) {
            *object = nullptr;
            return kENoInterface;
        }
        AddRef();
        *object = this;
        return kSOk;
    }
    /// Slot 1: count + 1; returns the new count.
    virtual std::int32_t AddRef() { return ++RefCount; }
    /// Slot 2: count - 1; at zero or below the object destroys itself; returns the new count.
    virtual std::int32_t Release() = 0;

    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

protected:
    IUnknown() = default;
    ~IUnknown() = default;

    /// Plain counter: an object used on another thread is used there only under the protocol
    /// of the code that hands it over.
    std::int32_t RefCount = 0;
};

/// The final wrapper of every concrete counted class T: implements Release.
template <class T>
class TCountedObject final : public T {
public:
    using T::T;

    std::int32_t Release() override
    {
        const std::int32_t count = --this->RefCount;
        if (count <= 0)
            delete this;
        return count;
    }
};

/// Makes a counted object; as every constructor, it returns it with count 0.
template <class T, class... TArgs>
T* New(TArgs&&... args)
{
    return new TCountedObject<T>(std::forward<TArgs>(args)...);
}

inline void AddRefSafe(IUnknown* object)
{
    if (object != nullptr)
        object->AddRef();
}

inline void ReleaseSafe(IUnknown* object)
{
    if (object != nullptr)
        object->Release();
}

/// Adds a reference to the new object, stores it, then releases the old one (so assigning an
/// object to the variable that already holds it is safe).
template <class T, class U>
void AssignRef(T*& variable, U* object)
{
    AddRefSafe(object);
    T* old = variable;
    variable = object;
    ReleaseSafe(old);
}

/// Adds a reference to newObject, releases oldObject, returns newObject.
template <class T>
T* ExchangeRef(IUnknown* oldObject, T* newObject)
{
    AddRefSafe(newObject);
    ReleaseSafe(oldObject);
    return newObject;
}

/// Intrusive holder of one counted reference, for use inside the program.
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(T* object) : Ptr(object) { AddRefSafe(object); }
    TRef(const TRef& other) : TRef(other.Ptr) {}
    TRef(TRef&& other) noexcept : Ptr(std::exchange(other.Ptr, nullptr)) {}
    template <class U>
    TRef(const TRef<U>& other) : TRef(other.Get())
    {
    }
    ~TRef() { ReleaseSafe(Ptr); }

    TRef& operator=(const TRef& other)
    {
        if (Ptr != other.Ptr)
            AssignRef(Ptr, other.Ptr);
        return *this;
    }
    TRef& operator=(TRef&& other) noexcept
    {
        if (this != &other)
            ReleaseSafe(std::exchange(Ptr, std::exchange(other.Ptr, nullptr)));
        return *this;
    }

    /// Takes over a reference the caller already holds (an out-parameter's result).
    static TRef Adopt(T* object)
    {
        TRef ref;
        ref.Ptr = object;
        return ref;
    }

    /// Releases the held object and returns the slot for an operation's out-parameter, which
    /// stores its result with one reference already added.
    T** Out()
    {
        ReleaseSafe(std::exchange(Ptr, nullptr));
        return &Ptr;
    }

    /// Hands the held reference to the caller.
    [[nodiscard]] T* Detach() { return std::exchange(Ptr, nullptr); }

    void Reset(T* object = nullptr) { AssignRef(Ptr, object); }
    T* Get() const { return Ptr; }
    T* operator->() const { return Ptr; }
    T& operator*() const { return *Ptr; }
    explicit operator bool() const { return Ptr != nullptr; }

private:
    T* Ptr = nullptr;
};

} // namespace vk27
