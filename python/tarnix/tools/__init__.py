"""Tools in the common serial library's shape: `tarnix.tools.list_ports`."""
