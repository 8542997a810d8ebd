#!/bin/sh
# Runs a command against a throw-away PostgreSQL cluster: pg_virtualenv (postgresql-common)
# creates it, starts it, sets PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE for the command,
# then stops and drops it, also when the command fails. As root the cluster is "<version>/regress"
# under /etc/postgresql, which pg_ctlcluster can stop and start in mid-test (PGVERSION is set).
# MELTRIX_TEST_POSTGRESQL tells the archive tests that a server is there.
set -eu
if ! command -v pg_virtualenv >/dev/null 2>&1; then
  echo "with-postgresql.sh: pg_virtualenv is missing (postgresql-common): run scripts/install-deps.sh" >&2
  exit 1
fi
# As root every run uses the same cluster name, so runs wait for each other; and a run that was
# killed leaves its cluster behind, which pg_virtualenv would refuse to overwrite: it goes first.
exec flock "${TMPDIR:-/tmp}/meltrix-postgresql.lock" sh -c '
  if [ "$(id -u)" = 0 ]; then
    for marker in /etc/postgresql/*/regress/.by_pg_virtualenv; do
      [ -f "$marker" ] || continue
      version=${marker%/regress/.by_pg_virtualenv}
      version=${version##*/}
      echo "with-postgresql.sh: dropping cluster $version/regress, left behind by a run that was killed" >&2
      rm -f "$marker"
      pg_ctlcluster --mode immediate "$version" regress stop 2>/dev/null || true
      pg_dropcluster "$version" regress 2>/dev/null || true
      rmdir "${marker%/.by_pg_virtualenv}" 2>/dev/null || true
    done
  fi
  exec pg_virtualenv env MELTRIX_TEST_POSTGRESQL=1 "$@"' with-postgresql.sh "$@"
