// The framework's own small controls, one header each.
#pragma once

#include "ui/framework/BitBtn.h"
#include "ui/framework/MenuCtl.h"
#include "ui/framework/PlotNum.h"
#include "ui/framework/UpDown.h"
