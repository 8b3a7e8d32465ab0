#pragma once
// SIGTERM (a logout, kill) and SIGINT (Ctrl+C in the terminal that started the program) would
// end the process on the spot: the port's exclusive hold stays on the device while another
// process keeps it open, and the data-log rows still buffered are lost. While a QuitSignals
// lives, both signals are taken instead and handed to the GUI thread, where the program shuts
// down as it does when the user closes it.
#include <QObject>
#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject {
  public:
    // From now on each SIGTERM or SIGINT calls quit(signal number) from the event loop, on the
    // thread that made this object. One at a time.
    explicit QuitSignals(std::function<void(int)> quit, QObject* parent = nullptr);
    // The signals' default actions again.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void takeSignals();

    std::function<void(int)> quit_;
    int fds_[2] = {-1, -1}; // the handler writes to [1], the event loop reads [0]
    QSocketNotifier* notifier_ = nullptr;
};
