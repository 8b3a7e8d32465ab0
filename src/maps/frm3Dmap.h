#pragma once
// The 3-D map window "3D map". The main window loads it hidden at start-up and unloads it at
// exit; it keeps the map sizes it was given and is never shown.
#include "platform/singlewindow.h"

#include <QWidget>
#include <cstdint>

class QPushButton;

class frm3Dmap : public QWidget, public SingleWindow<frm3Dmap> {
    Q_OBJECT
    friend class SingleWindow<frm3Dmap>;

  public:
    // Replaces the two sizes (RPM cells, load cells).
    void setMapSizes(int16_t rpmsize, int16_t loadsize);
    int16_t rpmSize() const { return rpmSize_; }
    int16_t loadSize() const { return loadSize_; }

    QPushButton* cmdUpdate = nullptr;

  private:
    frm3Dmap();
    void Form_Load();

    int16_t rpmSize_ = 0;
    int16_t loadSize_ = 0;
};
