#!/bin/bash
# Builds a sysfs tree shaped as the kernel lays it out, under $1: an FTDI converter
# (ttyUSB0, latency 16 ms) and a CDC ACM board (ttyACM0) on USB, a UART (ttyS0), a ttyS
# without one (ttyS1), a ttyS10 to sort after ttyS0, and a virtual console without a
# device link (tty0).
set -euo pipefail
root=$1
mkdir -p "$root"
cd "$root"
put() { mkdir -p "$(dirname "$1")"; printf '%s\n' "$2" >"$1"; }
usb=devices/pci0000:00/0000:00:14.0/usb1
mkdir -p class/tty bus/usb-serial/drivers/ftdi_sio bus/usb-serial/devices bus/usb/drivers/cdc_acm \
  bus/platform/drivers/serial8250

# The converter: USB device 1-1, its interface 1-1:1.0, the usb-serial port, then the tty.
put $usb/1-1/idVendor 0403
put $usb/1-1/idProduct 6001
put $usb/1-1/serial A10K1ABC
put $usb/1-1/manufacturer FTDI
put $usb/1-1/product "FT232R USB UART"
put $usb/1-1/1-1:1.0/bInterfaceNumber 00
put $usb/1-1/1-1:1.0/ttyUSB0/latency_timer 16
ln -s ../../../../../../../bus/usb-serial/drivers/ftdi_sio $usb/1-1/1-1:1.0/ttyUSB0/driver
mkdir -p $usb/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0
ln -s ../../../ttyUSB0 $usb/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0/device
ln -s ../../$usb/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0 class/tty/ttyUSB0
ln -s ../../../$usb/1-1/1-1:1.0/ttyUSB0 bus/usb-serial/devices/ttyUSB0

# The board: USB device 1-2.3, its interface with a text of its own, then the tty.
put $usb/1-2/1-2.3/idVendor 1209
put $usb/1-2/1-2.3/idProduct 5bf0
put $usb/1-2/1-2.3/serial 95530343
put $usb/1-2/1-2.3/manufacturer "Open Bench"
put $usb/1-2/1-2.3/product "Bench Board"
put $usb/1-2/1-2.3/1-2.3:1.0/bInterfaceNumber 00
put $usb/1-2/1-2.3/1-2.3:1.0/interface "CDC Abstract Control Model"
ln -s ../../../../../../../bus/usb/drivers/cdc_acm $usb/1-2/1-2.3/1-2.3:1.0/driver
mkdir -p $usb/1-2/1-2.3/1-2.3:1.0/tty/ttyACM0
ln -s ../../../1-2.3:1.0 $usb/1-2/1-2.3/1-2.3:1.0/tty/ttyACM0/device
ln -s ../../$usb/1-2/1-2.3/1-2.3:1.0/tty/ttyACM0 class/tty/ttyACM0

# The UARTs of the platform: ttyS0 and ttyS10 have one (type 4), ttyS1 has none (type 0).
mkdir -p devices/platform/serial8250
ln -s ../../../bus/platform/drivers/serial8250 devices/platform/serial8250/driver
for tty in ttyS0:4 ttyS1:0 ttyS10:4; do
  name=${tty%%:*}
  put devices/platform/serial8250/tty/$name/type "${tty##*:}"
  ln -s ../../../serial8250 devices/platform/serial8250/tty/$name/device
  ln -s ../../devices/platform/serial8250/tty/$name class/tty/$name
done

# A virtual console: a tty without a device link.
mkdir -p devices/virtual/tty/tty0
ln -s ../../devices/virtual/tty/tty0 class/tty/tty0
