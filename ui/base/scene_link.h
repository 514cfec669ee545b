#pragma once

// How a panel reaches the main scene for one thing it asks of it: T is a small interface the
// scene implements, and the link points at the scene while the scene lives. Without a scene the
// link is null and the panel asks nothing. Main thread only.
template <class T> class KSceneLink {
public:
    static T *Get() { return Slot(); }

    // Points the link at its implementation for its own life; on leaving it clears the link only
    // while it still points there, so a newer scene keeps its registration.
    class Hold {
    public:
        explicit Hold(T *p) : m_p(p) { Slot() = p; }
        ~Hold() {
            if (Slot() == m_p)
                Slot() = nullptr;
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        T *m_p;
    };

private:
    static T *&Slot() {
        static T *s_p = nullptr;
        return s_p;
    }
};
