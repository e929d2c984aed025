"""The exceptions of the package: every failure of the library is a TarnixError, and a
SerialException of the common serial library's shape (an OSError) as well."""

from __future__ import annotations

import os

# typing is for the checker alone: `import tarnix` does without it.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Optional


class SerialException(OSError):
    """A serial port failed: the base of every failure of the package."""


class SerialTimeoutException(SerialException):
    """A write's time-out ran out."""


class PortNotOpenError(SerialException):
    """A call that needs an open port was made on a closed one."""

    def __init__(self, message: str = "Attempting to use a port that is not open") -> None:
        super().__init__(message)


class TarnixError(SerialException):
    """A call of the library failed.

    ``message`` is the library's own text (also ``str()`` of the error), ``result`` its result
    code (a negative number), ``code`` the Windows system error code behind it (0 for none)
    and ``caption`` the caption the Windows library's message box would have had. As for any
    OSError, ``errno`` is the system's own number (None when no system call failed),
    ``strerror`` its text and ``filename`` the device or file, where there is one.
    """

    def __init__(
        self,
        message: str,
        result: int = -2,
        code: int = 0,
        caption: str = "",
        errno: int = 0,
        filename: Optional[str] = None,
    ) -> None:
        super().__init__(message)
        self.message = message
        self.result = result
        self.code = code
        self.caption = caption
        # None where no system call failed, as OSError itself has them.
        self.errno = errno or None  # type: ignore[assignment]
        self.strerror = os.strerror(errno) if errno else None  # type: ignore[assignment]
        self.filename = filename

    def __str__(self) -> str:
        return self.message


class PortHeldError(TarnixError):
    """Another program, or another object of this one, holds the port (EBUSY)."""


class PortPermissionError(TarnixError, PermissionError):
    """The user may not open the device (EACCES, EPERM): it belongs to a group, such as
    dialout, that the user is not in (join it, then log in again)."""


class NoSuchPortError(TarnixError, FileNotFoundError):
    """The port or device does not exist, or the port table has no such number (ENOENT)."""


class WriteTimeoutError(TarnixError, SerialTimeoutException):
    """A write's time-out ran out before every byte was sent."""


class ArgumentError(TarnixError, ValueError):
    """An argument the library cannot take."""


class SettingsDamagedError(TarnixError):
    """A settings file exists but cannot be read as settings."""


class NoPortOpenError(TarnixError, PortNotOpenError):
    """The port object has no open port for the call ("No comport is open")."""
