// Editor start-up. Until the editor's own start-up module exists, this page
// shows that the road from the window to the host and back works: it asks for
// the media server origin and the application version and shows both.
import { invoke } from './bridge.js';

function show(id, label, value) {
  const row = document.createElement('p');
  row.id = id;
  row.textContent = `${label}: ${value}`;
  document.body.append(row);
  document.body.dataset[id.replace(/-(\w)/g, (_, c) => c.toUpperCase())] = String(value);
}

async function start() {
  const [origin, version] = await Promise.allSettled([
    invoke('get_project_media_server_origin'),
    invoke('plugin:app|version'),
  ]);
  show('media-origin', 'Media server', origin.status === 'fulfilled' ? origin.value : `error: ${origin.reason}`);
  show('app-version', 'Version', version.status === 'fulfilled' ? version.value : `error: ${version.reason}`);
  document.body.dataset.started = 'true';
}

start();
