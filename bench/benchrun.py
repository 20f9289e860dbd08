"""What the benchmark scripts that start the real daemon share.

run_config writes the daemon's run configuration as scripts/run writes it:
the shipped sample with the settings folder, pid file, control socket and
the build's privileged-socket helper set, and no User or Group, so the
daemon keeps the invoking user. Further settings ("Key=Value", or "-Key"
to drop one) are passed through to tools/make_run_config.py.
"""
import os
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run_config(build, config, settings, pid_file, control_socket, *more):
    """Writes the configuration file `config`; returns its path."""
    subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "make_run_config.py"),
                    os.path.join(SOURCE, "source", "daemon", "topowatcherd.conf.sample"), config,
                    "SettingsFolder=" + settings, "PidFile=" + pid_file, "ControlSocket=" + control_socket,
                    "PrivilegedSocketTool=" + os.path.join(build, "source", "authsockd", "topowatcherauthd"),
                    "-User", "-Group"] + list(more), check=True)
    return config
