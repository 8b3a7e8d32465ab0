#pragma once
// A window that exists at most once: loaded (hidden) on first use, reached while it exists, and
// destroyed by unload() or, for windows that close normally, when the user closes it. Derive as
// `class frmX : public QWidget, public SingleWindow<frmX>` (the window base first, so the slot is
// cleared before the widget itself goes) and befriend SingleWindow<frmX> for the constructor.
template <class T> class SingleWindow {
  public:
    // The window when it is loaded, else nullptr.
    static T* loaded() { return static_cast<T*>(slot()); }
    // Loads it (hidden) on first use; later calls return the same window.
    static T& load() {
        if (!slot()) slot() = new T;
        return *loaded();
    }
    // Destroys it when it is loaded.
    static void unload() { delete loaded(); }

  protected:
    SingleWindow() = default;
    ~SingleWindow() {
        if (slot() == this) slot() = nullptr;
    }
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

  private:
    static SingleWindow*& slot() {
        static SingleWindow* window = nullptr;
        return window;
    }
};
