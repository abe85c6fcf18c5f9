// Editor start-up: builds every service once, in a fixed order (each step
// awaited before the next, except the quit confirmation), hands them to the
// elements through two dependencies objects and defines the registry's
// elements. Defining `qmw-app` mounts the app page, which routes the current
// address. A failure to open app.db, to read the version or to build the
// graphics service ends start-up there: no element is defined.
import { createComponent } from '../framework/index.js';
import { createGlobalUIManager } from '../ui/globalUI/manager.js';
import { deriveProjectFormatVersion } from '../project/model/envelope.js';
import { createDesktopProjectService } from '../project/desktop/projectAdapters.js';
import { createReleaseExportService } from '../release/exportService.js';
import * as onlineCollab from '../collab/index.js';
import { createAccountApiClient } from '../collab/accountApi.js';
import { invoke } from '../host/bridge.js';
import { createKeyValueStore, APP_DB_PATH } from '../host/keyValueStore.js';
import { createFilePicker } from '../host/filePicker.js';
import { openUrl } from '../host/hostCommands.js';
import { WebRouter } from '../app/routing/webRouter.js';
import { ActionBus } from '../app/routing/actionBus.js';
import {
  createAudioService, createDesktopAppService, createDialogueQueueService, createUpdaterService, installQuitConfirmation,
} from '../app/services/index.js';
import { buildDependencies, defineRegistry } from './defineElements.js';
import { registry } from './registry.js';
import { createGraphicsService } from '../renderer/service/index.js';
import { defineSceneDocumentEditor } from '../scenes/documentEditor/index.js';
import { waitForSceneEditorWrites } from '../project/session/writeQueue.js';

async function start() {
  // A plain element class, not a component: defined before anything mounts.
  defineSceneDocumentEditor();

  const keyValueStore = createKeyValueStore({ path: APP_DB_PATH });
  await keyValueStore.init();
  const router = new WebRouter();
  const filePicker = createFilePicker();
  const globalUIElement = document.querySelector('tsln-global-ui');
  if (!globalUIElement) throw Object.assign(new Error('the page has no tsln-global-ui element'), { code: 'no_global_ui' });
  const globalUI = createGlobalUIManager(globalUIElement);
  const audioService = createAudioService();
  const appVersion = await invoke('plugin:app|version');
  const creatorVersion = deriveProjectFormatVersion(appVersion);
  const updaterService = createUpdaterService({ globalUI, keyValueStore });
  const subject = new ActionBus();
  const projectService = createDesktopProjectService({
    router, db: keyValueStore, filePicker, creatorVersion, parts: { createReleaseExportService, onlineCollab },
  });
  const waitForProjectWrites = () => waitForSceneEditorWrites(projectService);
  const appService = createDesktopAppService({
    db: keyValueStore, router, globalUI, filePicker, openUrl, appVersion, platform: 'hostkit',
    updater: updaterService, audioService, projectService, subject, waitForProjectWrites,
  });
  await appService.initUserConfig();
  // Chooses its base URL from this page's address; sends nothing until a page calls it.
  const apiService = createAccountApiClient();
  let projectMediaOrigin;
  try {
    projectMediaOrigin = await invoke('get_project_media_server_origin');
  } catch {
    projectMediaOrigin = undefined;
  }
  const graphicsService = await createGraphicsService({ subject, projectMediaOrigin });
  const dialogueQueueService = createDialogueQueueService({ debounceMs: 2000 });
  Promise.resolve()
    .then(() => installQuitConfirmation({ globalUI, beforeQuit: waitForProjectWrites }))
    .catch((err) => console.error('Failed to set up close listener:', err));

  const { depsByGroup } = buildDependencies({
    subject, graphicsService, appService, apiService, projectService, audioService, updaterService, dialogueQueueService,
  });
  defineRegistry({ registry, depsByGroup, createComponent });
}

start();
